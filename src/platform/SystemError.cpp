/*
 * Maps an errno value to a fixed Japanese sentence through one switch and keeps no state. It works
 * from the value passed in and never reads errno itself, so a caller has to save errno right after
 * the failing call, before another call can change it.
 */
#include "platform/SystemError.h"

#include <cerrno>

using namespace Qt::Literals::StringLiterals;

namespace qe {

QString SystemErrorText(int error) {
    switch (error) {
        case ENOENT:
            return u"ファイルが見つかりません。"_s;
        case EACCES:
        case EPERM:
            return u"アクセスが拒否されました。"_s;
        case EISDIR:
            return u"フォルダです。"_s;
        case ENXIO:
        case ENODEV:
            return u"通常のファイルではありません。"_s;
        case ENOTDIR:
            return u"フォルダの名前にフォルダでないものがあります。"_s;
        case EROFS:
            return u"読み取り専用のドライブです。"_s;
        case ENOSPC:
        case EDQUOT:
            return u"ディスクの空きが足りません。"_s;
        case EFBIG:
            return u"ファイルが大きすぎます。"_s;
        case ENAMETOOLONG:
            return u"ファイル名が長すぎます。"_s;
        case ELOOP:
            return u"リンクが多すぎるか、循環しています。"_s;
        case EEXIST:
            return u"同じ名前のファイルがあります。"_s;
        case EMFILE:
        case ENFILE:
            return u"開いているファイルが多すぎます。"_s;
        case ENOMEM:
            return u"メモリが足りません。"_s;
        case EBUSY:
        case ETXTBSY:
            return u"ファイルが使用中です。"_s;
        case EIO:
            return u"ディスクの読み書きに失敗しました。"_s;
        case EXDEV:
            return u"別のドライブへは名前を変えて移せません。"_s;
        case EINTR:
        case EAGAIN:
            return u"処理が中断されました。"_s;
        default:
            // A value with no case above, 0 included, shows its number so that the cause can still
            // be looked up: 32 ends in （エラー番号 32）.
            return u"システムのエラーです（エラー番号 %1）。"_s.arg(error);
    }
}

}  // namespace qe
