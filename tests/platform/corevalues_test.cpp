/*
 * Exercises a C interface of reference-counted values: dicts, arrays, strings, data, ints and
 * opaque payloads. Tests create objects, hand them to containers and release their own references,
 * and those that compare bc_live_objects() before and after turn a lost or surplus reference into
 * a failure. The last two switch on bc_debug_zombies inside a death-test child and expect misuse
 * of a freed object to end that process with a message naming its kind.
 */
#include "corevalues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string keyAt(bc_ref dict, size_t index)
{
    return bc_string_utf8(bc_dict_key_at(dict, index), nullptr);
}

TEST(CoreValuesDict, KeepsInsertionOrderAndReplacesInPlace)
{
    const int64_t baseline = bc_live_objects();
    bc_ref dict = bc_dict_new();
    // The keys are deliberately unsorted: a dict that sorted them would put "apple" at index 0 and
    // fail the checks below.
    for (const char *key : {"zebra", "apple", "mango"}) {
        bc_ref value = bc_string_new_cstr(key);
        ASSERT_EQ(bc_dict_set_cstr(dict, key, value), 0);
        bc_release(value);
    }
    bc_ref replacement = bc_int_new(7);
    ASSERT_EQ(bc_dict_set_cstr(dict, "apple", replacement), 0);
    // The set took a reference of its own, so the 7 is still readable through the dict after this
    // release. The displaced "apple" string must go too, or the final count stays above the
    // baseline.
    bc_release(replacement);

    ASSERT_EQ(bc_dict_count(dict), 3u);
    EXPECT_EQ(keyAt(dict, 0), "zebra");
    EXPECT_EQ(keyAt(dict, 1), "apple");
    EXPECT_EQ(keyAt(dict, 2), "mango");
    // Reads hand out borrowed references: nothing fetched here is released, yet the count returns
    // to the baseline.
    EXPECT_EQ(bc_int_value(bc_dict_value_at(dict, 1)), 7);
    EXPECT_EQ(bc_int_value(bc_dict_get_cstr(dict, "apple")), 7);
    EXPECT_EQ(bc_dict_get_cstr(dict, "pear"), nullptr);

    bc_release(dict);
    EXPECT_EQ(bc_live_objects(), baseline);
}

TEST(CoreValuesDict, RefusesAbsentKeysAndValues)
{
    const int64_t baseline = bc_live_objects();
    bc_ref dict = bc_dict_new();
    bc_ref number = bc_int_new(1);
    EXPECT_EQ(bc_dict_set(dict, nullptr, number), -1);
    EXPECT_EQ(bc_dict_set(dict, number, nullptr), -1);
    EXPECT_EQ(bc_dict_set_cstr(dict, "key", nullptr), -1);
    // The dict is the wrong kind for an array call, which is refused like an absent value.
    EXPECT_EQ(bc_array_append(dict, number), -1);
    EXPECT_EQ(bc_dict_count(dict), 0u);
    bc_release(number);
    bc_release(dict);
    EXPECT_EQ(bc_live_objects(), baseline);
}

TEST(CoreValuesDict, KeepsAKeyOfAnotherKindInOrderWhereNoLookupFindsIt)
{
    const int64_t baseline = bc_live_objects();
    bc_ref dict = bc_dict_new();
    bc_ref number = bc_int_new(1);
    bc_ref text = bc_string_new_cstr("1");
    ASSERT_EQ(bc_dict_set_cstr(dict, "a", text), 0);
    // Keys that are not strings are stored without being matched against earlier ones, so setting
    // this one twice adds two entries and the count reaches 3.
    ASSERT_EQ(bc_dict_set(dict, number, text), 0);
    ASSERT_EQ(bc_dict_set(dict, number, number), 0);

    ASSERT_EQ(bc_dict_count(dict), 3u);
    EXPECT_EQ(bc_dict_key_at(dict, 1), number);
    EXPECT_EQ(bc_dict_value_at(dict, 2), number);
    EXPECT_EQ(bc_dict_get(dict, number), nullptr);
    EXPECT_EQ(bc_dict_get_cstr(dict, "1"), nullptr);
    bc_release(number);
    bc_release(text);
    bc_release(dict);
    EXPECT_EQ(bc_live_objects(), baseline);
}

TEST(CoreValuesReaders, AnswerNothingForAnotherKind)
{
    // The text would parse as 12, so a result of 0 shows that readers do not convert between
    // kinds.
    bc_ref text = bc_string_new_cstr("12");
    EXPECT_EQ(bc_int_value(text), 0);
    EXPECT_EQ(bc_data_bytes(text, nullptr), nullptr);
    EXPECT_EQ(bc_array_at(text, 0), nullptr);
    EXPECT_EQ(bc_kind(nullptr), 0);
    bc_release(text);
}

TEST(CoreValuesStrings, KeepEmbeddedNulBytesAndLength)
{
    bc_ref text = bc_string_new("a\0b", 3);
    size_t length = 0;
    const char *utf8 = bc_string_utf8(text, &length);
    EXPECT_EQ(std::string(utf8, length), std::string("a\0b", 3));
    bc_release(text);

    bc_ref empty = bc_data_new(nullptr, 0);
    // Empty data still has a non-null pointer, which keeps it distinct from the null given for a
    // value of another kind.
    EXPECT_NE(bc_data_bytes(empty, &length), nullptr);
    EXPECT_EQ(length, 0u);
    bc_release(empty);
}

TEST(CoreValuesOpaque, DestroysThePayloadOnceWhenTheLastReferenceGoes)
{
    // Static, because a lambda without captures can then count through it and still convert to a
    // plain function pointer. The separate reset matters when the test is repeated in one process.
    static int destroyed = 0;
    destroyed = 0;
    int payload = 42;
    bc_ref opaque = bc_opaque_new(&payload, [](void *) { ++destroyed; });
    EXPECT_EQ(bc_opaque_payload(opaque), &payload);
    bc_retain(opaque);
    bc_release(opaque);
    EXPECT_EQ(destroyed, 0);
    bc_release(opaque);
    EXPECT_EQ(destroyed, 1);
}

TEST(CoreValuesCounts, SurviveRetainsAndReleasesFromManyThreads)
{
    static std::atomic<int> destroyed{0};
    destroyed = 0;
    const int64_t baseline = bc_live_objects();
    bc_ref shared = bc_opaque_new(nullptr, [](void *) { ++destroyed; });
    std::vector<std::thread> threads;
    // Eight threads make 160000 retain and release pairs in all. The reference held here keeps the
    // count at 1 or more, so the payload must survive until the release after the joins.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([shared] {
            for (int i = 0; i < 20000; ++i) {
                bc_retain(shared);
                bc_release(shared);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(destroyed, 0);
    bc_release(shared);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(bc_live_objects(), baseline);
}

TEST(CoreValuesZombiesDeathTest, DoubleReleaseDies)
{
    // This style runs the test afresh in a new process, and the zombie switch is set only there,
    // leaving the parent's later tests unaffected.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            bc_debug_zombies(1);
            bc_ref text = bc_string_new_cstr("twice");
            bc_release(text);
            bc_release(text);
        },
        "freed string");
}

TEST(CoreValuesZombiesDeathTest, ReadingAFreedContainerDies)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            bc_debug_zombies(1);
            bc_ref dict = bc_dict_new();
            bc_release(dict);
            bc_dict_count(dict);
        },
        "freed dict");
}

} // namespace
