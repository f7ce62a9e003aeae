#pragma once
// Every box connection holds a descriptor: a program driving many boxes needs more than
// the usual soft limit of 1024.

// Raises the soft open-file limit to the hard limit; the soft limit in effect afterwards.
long RaiseOpenFileLimit();
