/*
 * Rotates the numbered files of one trace log: collects the numbers of plain files named
 * "<base>.<digits>", then deletes or renames them from the highest number down.
 */
#include "support/KelDbgLogDir.h"

#include <algorithm>
#include <vector>

namespace fs = std::filesystem;

void CKelDbgLogDir::Rotate() const {
  std::vector<int> numbers;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    if (entry.is_directory(ec)) continue;
    std::string name = entry.path().filename().string();
    if (name.size() <= baseName_.size() + 1 || name.compare(0, baseName_.size() + 1, baseName_ + ".") != 0) continue;
    std::string digits = name.substr(baseName_.size() + 1);
    // At most six digits keep stoi in range; names such as "<base>.1.bak" or "<base>.x" are
    // skipped.
    if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    numbers.push_back(std::stoi(digits));
  }
  // Highest first, so each rename targets a number already freed: with maxFiles 4, ".4" is
  // deleted, then ".3" becomes ".4", ".2" becomes ".3", ".1" becomes ".2".
  std::sort(numbers.rbegin(), numbers.rend());
  for (int n : numbers) {
    if (n >= maxFiles_) fs::remove(folder_ / (baseName_ + "." + std::to_string(n)), ec);
    else fs::rename(folder_ / (baseName_ + "." + std::to_string(n)), FileNumber(n + 1), ec);
  }
}
