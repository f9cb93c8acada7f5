// The start of every end-to-end group: the product installed as a user installs it, the guard service
// registered with the prefix's service control manager, an empty list; at the end both programs are
// stopped the regular way (the library refuses to let anything end them by force).
#pragma once
#include <gtest/gtest.h>

#include "e2e_support.h"

namespace e2e {

inline constexpr char LibraryFile[] = "Guardlet.dll";

class ProductTest : public testing::Test {
 protected:
  void SetUp() override {
    tray::Exit();
    service::Remove();
    ClearOrvanne();
    ASSERT_TRUE(InstallProductFiles());
    ASSERT_TRUE(service::Install());
  }
  void TearDown() override {
    EXPECT_TRUE(tray::Exit());
    service::Remove();
    ClearOrvanne();
  }
};

}  // namespace e2e
