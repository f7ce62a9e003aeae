/*
 * Reads the groups side file into a book; an unreadable file gives an empty book and one problem,
 * and the book's own complaints become problems prefixed with the file path.
 */
#include "app/LuventoGroupsFile.h"

CLuventoGroupBook CLuventoGroupsFile::Read(const std::string& now, std::vector<std::string>& problems) const {
  CLuventoProjectSideFile::Content content = file_.Read(now);
  if (!content.problem.empty()) {
    problems.push_back(content.problem + "; the project starts without groups and scenes");
    return {};
  }
  std::vector<std::string> left;
  CLuventoGroupBook book = CLuventoGroupBook::FromJson(content.value, left);
  for (std::string& problem : left) problems.push_back(File().string() + ": " + problem);
  return book;
}
