// Which addresses an installer may give a box, and the reason a refused one gets.
#include <gtest/gtest.h>

#include <string>

#include "box/BoxAddressCheck.h"

namespace {

TEST(BoxAddressCheck, AcceptsHttpAddressesAndSaysWhyOthersAreRefused) {
  struct Case {
    const char* address;
    const char* reason;  // a part of the reason; null: accepted
  } cases[] = {
      {"http://192.168.1.20/cmd", nullptr},
      {"192.168.1.20", nullptr},  // no scheme: HTTP
      {"HTTP://lamp-store-room.local:8080/luvento/cmd", nullptr},
      {"http://[::1]:8088/cmd", nullptr},
      {"http://installer:secret@10.0.0.5/cmd", nullptr},
      {"localhost:8088/cmd", nullptr},
      {"", "Enter the box's address"},
      {"lamp store room", "no spaces"},
      {"http://10.0.0.5/cmd\nX: y", "no spaces"},
      {"https://10.0.0.5/cmd", "Only http://"},
      {"ftp://10.0.0.5/", "Only http://"},
      {"http://", "names no host"},
      {"http:///cmd", "names no host"},
      {"http://10.0.0.5:99999/cmd", "port"},
      {"http://10.0.0.5:0/cmd", "port"},
      {"http://10.0.0.5:eighty/cmd", "port"},
      {"http://10.0.0.5/cmd?Room=1", "ends with its path"},
      {"http://10.0.0.5/cmd#top", "ends with its path"},
  };
  for (const Case& c : cases) {
    const auto problem = CLuventoBoxAddressCheck::Problem(c.address);
    if (!c.reason) {
      EXPECT_FALSE(problem) << c.address << ": " << problem.value_or("");
      continue;
    }
    ASSERT_TRUE(problem) << c.address;
    EXPECT_NE(problem->find(c.reason), std::string::npos) << c.address << ": " << *problem;
  }
}

}  // namespace
