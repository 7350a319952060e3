#pragma once

#include <QByteArray>

#include <gtest/gtest.h>

#include <plist/plist.h>

// Property-list bytes written by libplist itself, for fixtures.
namespace brindlecap::test {

// A binary property list from a node tree, which it frees.
inline QByteArray toBinary(plist_t root)
{
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    QByteArray result(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    plist_free(root);
    return result;
}

inline QByteArray xmlToBinary(const QByteArray &xml)
{
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
    EXPECT_NE(root, nullptr) << "fixture XML does not parse";
    return toBinary(root);
}

inline QByteArray xmlDocument(const QByteArray &body)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">)" + body + "</plist>\n";
}

} // namespace brindlecap::test
