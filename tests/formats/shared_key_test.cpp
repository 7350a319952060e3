#include "shared_key.h"

#include "sent_text.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

using namespace brindlecap;

namespace {

// Asked twice, and after hundreds of other keys have passed through the
// same slots, every key reads as textFromUtf8 reads it.
TEST(SharedKeyTest, ReadsAsTextFromUtf8EveryTime)
{
    QList<QByteArray> keys{"CFBundleIdentifier", "", "\xEF\xBB\xBF" "markFirst", "caf\xC3\xA9", "\xFF\xFE broken",
                           QByteArray(64, 'k'), QByteArray(65, 'k'), QByteArray("with\0nul", 8)};
    for (int i = 0; i < 2000; ++i)
        keys.append("key" + QByteArray::number(i));
    for (int round = 0; round < 2; ++round) {
        for (const QByteArray &key : keys) {
            const QString expected = textFromUtf8(key);
            const QString shared = sharedKey(key);
            ASSERT_EQ(shared, expected) << key.toHex().toStdString();
            ASSERT_EQ(shared.isNull(), expected.isNull()) << key.toHex().toStdString();
        }
    }
}

} // namespace
