#include "registry_tree.h"

#include <gtest/gtest.h>

namespace {

bool KeyExists(HKEY root, const char* path) {
  HKEY key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST(DeleteRegistryTree, RefusesTheRootItself) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\SentrelTreeTest\\Child", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  HKEY root;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\SentrelTreeTest", 0, KEY_ALL_ACCESS, &root), ERROR_SUCCESS);
  for (const char* path : {"", "\\", "\\\\"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(sentrel::DeleteRegistryTree(root, path));
    EXPECT_TRUE(KeyExists(root, "Child"));
  }
  RegCloseKey(root);

  EXPECT_TRUE(sentrel::DeleteRegistryTree(HKEY_CURRENT_USER, "\\Software\\SentrelTreeTest\\"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\SentrelTreeTest"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software"));
  EXPECT_FALSE(sentrel::DeleteRegistryTree(HKEY_CURRENT_USER, "Software\\SentrelTreeTest")) << "already gone";
}

}  // namespace
