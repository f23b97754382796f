// A scratch folder with a HOME of its own, for tests that configure drive letters.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// Gives each test a new folder with its own HOME, so the drive links it makes are the ones the
// path services find and the user's own are left alone. SetUp records the current directory and
// the environment before changing them, and TearDown puts them back and deletes the folder. A
// derived fixture must call this SetUp before using the helpers, since they all build on top_.
class ScratchHome : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = std::string(TV_BINARY_DIR) + "/test-work/os2-paths-XXXXXX";
    std::string parent = std::string(TV_BINARY_DIR) + "/test-work";
    mkdir(parent.c_str(), 0755);
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated array.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    // Links are resolved here so that top_ matches the paths the system reports, even when the
    // build folder is reached through a link.
    char* real = realpath(buf.data(), nullptr);
    ASSERT_NE(real, nullptr);
    top_ = real;
    std::free(real);
    char* cwd = getcwd(nullptr, 0);
    old_cwd_ = cwd;
    std::free(cwd);
    // The flag keeps a variable that was set but empty apart from one that was not set.
    if (const char* h = std::getenv("HOME")) old_home_ = h, had_home_ = true;
    if (const char* x = std::getenv("XDG_CONFIG_HOME")) old_xdg_ = x, had_xdg_ = true;
    setenv("HOME", (top_ + "/home").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    MakeDir("home/.config/tolvanes/drives");
    MakeDir("root");
  }
  void TearDown() override {
    // Leaving comes first, as a test may have entered the folder about to be deleted.
    if (chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_cwd_;
    if (had_home_) setenv("HOME", old_home_.c_str(), 1); else unsetenv("HOME");
    if (had_xdg_) setenv("XDG_CONFIG_HOME", old_xdg_.c_str(), 1);
    std::string cmd = "chmod -R u+w '" + top_ + "' && rm -rf '" + top_ + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << top_;
  }
  // Paths below the scratch folder.
  std::string At(const std::string& rel) const { return top_ + "/" + rel; }
  void MakeDir(const std::string& rel) {
    std::string cmd = "mkdir -p '" + At(rel) + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  void MakeFile(const std::string& rel, const std::string& text = "x") {
    std::ofstream(At(rel)) << text;
  }
  // The drive link "name" (for example "d:") to `target`, a path as given.
  void Link(const std::string& name, const std::string& target) {
    std::string link = At("home/.config/tolvanes/drives/" + name);
    // symlink fails on an existing name, so the old link goes first; this lets a test point a
    // drive elsewhere.
    unlink(link.c_str());
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
  }
  void Enter(const std::string& rel) { ASSERT_EQ(chdir(At(rel).c_str()), 0); }

  std::string top_;

 private:
  std::string old_cwd_, old_home_, old_xdg_;
  bool had_home_ = false, had_xdg_ = false;
};
