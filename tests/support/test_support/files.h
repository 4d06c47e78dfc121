// Temporary directories and whole-file reads for tests.
#ifndef TESTS_SUPPORT_TEST_SUPPORT_FILES_H_
#define TESTS_SUPPORT_TEST_SUPPORT_FILES_H_

#include <filesystem>
#include <string>

namespace test_support {

// A fresh, private directory under the system's temporary directory, named
// `prefix` and a unique suffix; removed with its content by the destructor.
// Throws std::runtime_error when it cannot be made, which fails the test.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "dpc_test_");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // The path of `name` inside the directory.
  std::filesystem::path operator/(const std::string& name) const { return std::filesystem::path(path_) / name; }

 private:
  std::string path_;
};

// The whole content of a file; "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace test_support

#endif  // TESTS_SUPPORT_TEST_SUPPORT_FILES_H_
