// Opening "magics.txt" and "report.txt": only regular files, and never a wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "platform/platform.h"

namespace {

class RegularFiles : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        char name[] = "/tmp/vok-files-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override {
        for (const char* f : {"file", "fifo", "folder"}) {
            unlink(path(f).c_str());
            rmdir(path(f).c_str());
        }
        rmdir(dir.c_str());
    }
    std::string path(const char* name) const { return dir + "/" + name; }
    void put(const char* name, const char* text) {
        FILE* f = fopen(path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs(text, f);
        fclose(f);
    }
    std::string contents(const char* name) {
        FILE* f = open_regular_file(path(name).c_str(), 0);
        if (!f) return "<none>";
        std::string text;
        for (int c; (c = fgetc(f)) != EOF;) text += (char)c;
        fclose(f);
        return text;
    }
};

TEST_F(RegularFiles, ReadsAndRewritesRegularFiles) {
    EXPECT_EQ(contents("file"), "<none>");  // missing
    put("file", "old and longer");
    EXPECT_EQ(contents("file"), "old and longer");
    FILE* f = open_regular_file(path("file").c_str(), 1);
    ASSERT_NE(f, nullptr);
    fputs("new", f);
    fclose(f);
    EXPECT_EQ(contents("file"), "new");
    unlink(path("file").c_str());
    f = open_regular_file(path("file").c_str(), 1);  // created
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(contents("file"), "");
}

// A FIFO would block the open for ever (the test would hang, not fail); a
// folder cannot be read as a file. Neither is opened, and neither is changed.
TEST_F(RegularFiles, RefusesFifosAndFolders) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
    for (const char* name : {"fifo", "folder"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(open_regular_file(path(name).c_str(), 0), nullptr);
        EXPECT_EQ(open_regular_file(path(name).c_str(), 1), nullptr);
    }
    // With a reader at the other end a FIFO opens for writing, and is still refused.
    const int reader = open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(open_regular_file(path("fifo").c_str(), 1), nullptr);
    char byte;
    EXPECT_LE(read(reader, &byte, 1), 0);  // nothing was written into it
    close(reader);
    struct stat st;
    ASSERT_EQ(stat(path("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
