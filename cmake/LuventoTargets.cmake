# Helpers every CMakeLists.txt of the tree uses.

# Qt's code generators (moc, rcc) run only on the targets that use Qt: the core builds
# without them.
function(luvento_use_qt)
  set_target_properties(${ARGN} PROPERTIES AUTOMOC ON AUTORCC ON)
endfunction()
