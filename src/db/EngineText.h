// The table store's own messages that several of its units raise, in Japanese and naming the
// table file, since any of them can reach the application's error box.
#pragma once
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace qe::db {

// The table file's own name, whether a path or a bare name is at hand.
inline QString tableFileName(const QString& pathOrName) {
    return QFileInfo(pathOrName).fileName();
}

inline QString noTableText(const QString& path) {
    return QStringLiteral("テーブル %1 が存在しません。\r\nファイル: %2")
        .arg(tableFileName(path), QDir::toNativeSeparators(path));
}

inline QString tableInUseText(const QString& path) {
    return QStringLiteral("テーブル %1 は使用中のため処理できません。\r\nファイル: %2")
        .arg(tableFileName(path), QDir::toNativeSeparators(path));
}

inline QString notTableFileText(const QString& path) {
    return QStringLiteral("ファイル %1 はテーブルではありません。\r\nファイル: %2")
        .arg(tableFileName(path), QDir::toNativeSeparators(path));
}

inline QString noFieldText(const QString& table, const QString& field) {
    return QStringLiteral("テーブル %1 にフィールド '%2' が見つかりません。")
        .arg(tableFileName(table), field);
}

inline QString noIndexText(const QString& table, const QString& index) {
    return QStringLiteral("テーブル %1 にインデックス '%2' が見つかりません。")
        .arg(tableFileName(table), index);
}

inline QString keyViolationText(const QString& table) {
    return QStringLiteral("テーブル %1 のｺｰﾄﾞ番号が重複しています").arg(tableFileName(table));
}

// What went wrong with a table file, by the engine's result code; the code itself stays in
// the text for whoever has to find the cause.
inline QString engineErrorText(int rc, const QString& path) {
    const QString name = tableFileName(path);
    QString why;
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            why = QStringLiteral("テーブル %1 は壊れているか、テーブルのファイルではありません。");
            break;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            why = QStringLiteral("テーブル %1 に書き込めません（書き込みが許可されていません）。");
            break;
        case SQLITE_FULL:
            why = QStringLiteral("テーブル %1 に書き込めません（ディスクの空きが足りません）。");
            break;
        case SQLITE_CANTOPEN:
            why = QStringLiteral("テーブル %1 を開けません。");
            break;
        case SQLITE_IOERR:
            why = QStringLiteral("テーブル %1 の読み書きに失敗しました。");
            break;
        case SQLITE_NOMEM:
            why = QStringLiteral("テーブル %1 の処理中にメモリが足りなくなりました。");
            break;
        default:
            why = QStringLiteral("テーブル %1 の処理に失敗しました。");
    }
    return why.arg(name) + QStringLiteral("\r\nファイル: %1\r\n(エラー番号 %2)")
                               .arg(QDir::toNativeSeparators(path), QString::number(rc));
}

}  // namespace qe::db
