/*
 * Exercises RegistryStore, which keeps named strings, integers and binary values in an ini file.
 * Tests with a path of their own work in a temporary folder, while those on the default store
 * depend on XDG_CONFIG_HOME. Values are checked both as text in the file and through a second
 * store on the same path, so the stored form is pinned as well as the round trip.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "platform/RegistryStore.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

TEST(RegistryStore, LivesInTheUsersConfigurationFolder) {
    EXPECT_EQ(RegistryStore::defaultFileName(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + u"/Norvane Software/QEVO.ini"_s);
}

TEST(RegistryStore, KeepsStringsIntegersAndBinaryValuesInSection90) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"QEVO.ini"_s);
    {
        // The inner scope destroys this store before the file is read, so the raw bytes are
        // examined after its last chance to write.
        RegistryStore reg(path);
        reg.WriteString(u"DatDir"_s, u"/home/u/見積\\"_s);
        reg.WriteInteger(u"BarVisible"_s, -3);
        const unsigned char rect[16] = {1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 1, 0, 0};
        reg.WriteBinaryData(u"Gide1Rect"_s, QByteArrayView(rect, 16));
        // The explicit length is needed because the data begins with a zero byte, which would
        // otherwise end the string.
        reg.WriteBinaryData(u"GyoFColor"_s, QByteArrayView("\x00\x00\xFF\x00", 4));
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray file = f.readAll();
    EXPECT_TRUE(file.startsWith("[9.0]\n")) << file.constData();
    EXPECT_TRUE(file.contains("Gide1Rect=hex:0100000002000000ffffffff04010000"))
        << file.constData();
    EXPECT_TRUE(file.contains("GyoFColor=hex:0000ff00")) << file.constData();

    RegistryStore reg(path);
    // Written as DatDir: names are found whatever their letter case.
    EXPECT_EQ(reg.ReadString(u"datdir"_s), u"/home/u/見積\\"_s);
    EXPECT_EQ(reg.ReadInteger(u"BarVisible"_s, 0), -3);
    int rect[4] = {};
    EXPECT_EQ(reg.ReadBinaryData(u"Gide1Rect"_s, rect, sizeof rect), 16);
    EXPECT_EQ(rect[0], 1);
    EXPECT_EQ(rect[2], -1);
    // The last four bytes are 4, 1, 0, 0, read as a little-endian int: 4 + 1 * 256 = 260.
    EXPECT_EQ(rect[3], 260);
    EXPECT_EQ(reg.ReadBinaryData(u"GyoFColor"_s), QByteArray("\x00\x00\xFF\x00", 4));
}

TEST(RegistryStore, ABinaryValueOfTheWrongSizeLeavesTheBufferAlone) {
    QTemporaryDir dir;
    RegistryStore reg(dir.filePath(u"QEVO.ini"_s));
    reg.WriteBinaryData(u"Rect"_s, QByteArrayView("\x01\x02\x03\x04", 4));
    reg.WriteString(u"Text"_s, u"hello"_s);
    unsigned char buffer[16];
    // The fill pattern shows whether a refused read touched the buffer. Four stored bytes for a
    // buffer of 16, a text value and a missing name must each return 0.
    std::memset(buffer, 0xAA, sizeof buffer);
    EXPECT_EQ(reg.ReadBinaryData(u"Rect"_s, buffer, 16), 0);
    EXPECT_EQ(reg.ReadBinaryData(u"Text"_s, buffer, 16), 0);
    EXPECT_EQ(reg.ReadBinaryData(u"Missing"_s, buffer, 16), 0);
    EXPECT_EQ(buffer[0], 0xAA);
    EXPECT_TRUE(reg.ReadBinaryData(u"Text"_s).isEmpty());
}

TEST(RegistryStore, TellsWhetherAValueExistsAndDeletesIt) {
    QTemporaryDir dir;
    RegistryStore reg(dir.filePath(u"QEVO.ini"_s));
    EXPECT_FALSE(reg.ValueExists(u"AutoG"_s));
    EXPECT_EQ(reg.ReadInteger(u"AutoG"_s, 5), 5);
    // A stored 0 still counts as existing, unlike a missing value, for which ReadInteger returns
    // the caller's default.
    reg.WriteInteger(u"AutoG"_s, 0);
    EXPECT_TRUE(reg.ValueExists(u"autog"_s));
    EXPECT_TRUE(reg.DeleteValue(u"AutoG"_s));
    EXPECT_FALSE(reg.ValueExists(u"AutoG"_s));
    EXPECT_FALSE(reg.DeleteValue(u"AutoG"_s));
}

TEST(RegistryStore, DefaultStoreCreatesItsFolder) {
    RegistryStore reg;
    reg.WriteString(u"MailSpr"_s, u","_s);
    EXPECT_TRUE(QFile::exists(RegistryStore::defaultFileName()));
    // A second store must see the value while the first is still alive.
    EXPECT_EQ(RegistryStore().ReadString(u"MailSpr"_s), u","_s);
}
