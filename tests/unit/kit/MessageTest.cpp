// Messages and file system entries.
#include "host/kit/Message.h"
#include "host/kit/Entry.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(Message, TypedFieldsByNameAndIndex) {
    BMessage m(B_KEY_DOWN);
    EXPECT_EQ(m.what, FourCC("_KYD"));
    m.AddInt32("key", 0x27);
    // A second value under the same name is added behind the first and does not replace it, so
    // index 1 finds it and index 2 is out of range.
    m.AddInt32("key", 0x28);
    m.AddString("name", "game.z80");
    entry_ref ref;
    // The test makes no /tmp/x; the ".." is expected to take that part away, leaving /tmp/y.
    ASSERT_EQ(get_ref_for_path("/tmp/x/../y", &ref), B_OK);
    m.AddRef("refs", &ref);
    int32 v = 0;
    EXPECT_EQ(m.FindInt32("key", &v), B_OK);
    EXPECT_EQ(v, 0x27);
    EXPECT_EQ(m.FindInt32("key", 1, &v), B_OK);
    EXPECT_EQ(v, 0x28);
    // Three failures are kept apart: an index past the values, a name that is absent, and a name
    // that holds another type. GetInt32 answers the given default instead.
    EXPECT_EQ(m.FindInt32("key", 2, &v), B_BAD_INDEX);
    EXPECT_EQ(m.FindInt32("modifiers", &v), B_NAME_NOT_FOUND);
    EXPECT_EQ(m.GetInt32("modifiers", 0), 0);
    EXPECT_EQ(m.FindInt32("name", &v), B_BAD_TYPE);
    const char* s = nullptr;
    EXPECT_EQ(m.FindString("name", &s), B_OK);
    EXPECT_STREQ(s, "game.z80");
    entry_ref back;
    EXPECT_EQ(m.FindRef("refs", &back), B_OK);
    EXPECT_EQ(back.path, "/tmp/y");
    EXPECT_EQ(back.name(), "y");
    BMessage copy = m;
    EXPECT_EQ(copy.FindInt32("key", 1, &v), B_OK);
    EXPECT_EQ(v, 0x28);
    EXPECT_EQ(copy.FindInt32("key", 2, &v), B_BAD_INDEX) << "the copy has the two values";
}

TEST(Entry, PathsAndEntries) {
    BDirectory tmp("/tmp");
    ASSERT_EQ(tmp.InitCheck(), B_OK);
    // An entry is a place in a directory, so it is valid even though no such file is there.
    BEntry e(&tmp, "no such file.sna");
    ASSERT_EQ(e.InitCheck(), B_OK);
    BPath p;
    ASSERT_EQ(e.GetPath(&p), B_OK);
    EXPECT_STREQ(p.Path(), "/tmp/no such file.sna");
    BPath parent;
    ASSERT_EQ(p.GetParent(&parent), B_OK);
    EXPECT_STREQ(parent.Path(), "/tmp");
    EXPECT_EQ(BEntry().InitCheck(), B_NO_INIT);
    BPath none;
    EXPECT_EQ(BEntry().GetPath(&none), B_NO_INIT);
    // A failed GetPath leaves the path unset, and Path then answers null rather than an empty
    // string.
    EXPECT_EQ(none.Path(), nullptr);
    EXPECT_EQ(BDirectory("/no/such/dir").InitCheck(), B_ENTRY_NOT_FOUND);
    // Relative references are taken from the working directory.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    entry_ref here;
    get_ref_for_path(".", &here);
    // Both sides go through the kit's own path handling, so they agree in form.
    EXPECT_EQ(here.path, kit::AbsolutePath(cwd));
}
