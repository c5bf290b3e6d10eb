// The texts of the estimate as its file holds them: before a save, the texts that CP932
// cannot hold whole (brought in from a master an older build filled, or a file of another
// program) are named and the user decides whether they are written as "?"; after it, the
// window shows the texts as the file gives them back.
#include <QTabBar>

#include "data/FieldCaptions.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "platform/CodePage.h"
#include "platform/Msg.h"
#include "store/Qeio8.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

// The cover's captions of the header's texts that the field captions leave out; the
// condition texts are named by the captions the estimate gives them (fJyo1 to fJyo6).
const std::pair<const char16_t*, const char16_t*> kCoverCaptions[] = {
    {u"fNengo1", u"年号"},       {u"fGrpMei", u"グループ名"},    {u"fTAdd1", u"提出先住所1"},
    {u"fTAdd2", u"提出先住所2"}, {u"fTTel1", u"提出先電話番号"}, {u"fTTel2", u"提出先FAX番号"},
    {u"fTYubin", u"提出先郵便番号"}, {u"fTTel", u"担当者電話番号"}, {u"fTMail", u"担当者メール"},
};
const char16_t* const kConditionTexts[] = {u"fKMei",  u"fKBasyo", u"fKigen",
                                           u"fBikou", u"fGaiyo",  u"fHarai"};
const char16_t* const kConditionDefaults[] = {u"工事名", u"工事場所", u"有効期限",
                                              u"備考",   u"概要",     u"支払条件"};

// At most this many places are listed; the rest are counted.
constexpr size_t kListed = 12;

}  // namespace

QString TFrmMis::coverCaption(const QString& field) {
    for (int i = 0; i < 6; ++i)
        if (field == QString::fromUtf16(kConditionTexts[i])) {
            QString caption = mTblKen.FieldByName(u"fJyo"_s + QString::number(i + 1)).AsString();
            caption.remove(u' ').remove(QChar(0x3000));
            return caption.isEmpty() ? QString::fromUtf16(kConditionDefaults[i]) : caption;
        }
    for (const auto& [name, caption] : kCoverCaptions)
        if (field == QString::fromUtf16(name)) return QString::fromUtf16(caption);
    static const std::map<QString, QString> captions = HeaderFieldCaptions();
    const auto it = captions.find(field);
    return it == captions.end() ? field : it->second;
}

bool TFrmMis::confirmUnfitTexts(const std::vector<UnfitEstimateText>& unfit) {
    using Place = UnfitEstimateText::Place;
    if (unfit.empty()) return true;
    QStringList places;
    for (size_t i = 0; i < unfit.size() && i < kListed; ++i) {
        const UnfitEstimateText& u = unfit[i];
        QString where;
        switch (u.place) {
            case Place::Header:
                where = u"表紙 "_s + coverCaption(u.field);
                break;
            case Place::Line:
                where = u"明細 工事%1 %2行目 "_s.arg(u.kouNo).arg(u.gyoNo) + FieldLabel(u.field);
                break;
            case Place::Memo:
                where = TabCtl1->tabText(u.gyoNo);
                break;
            case Place::MemoTitle:
                where = u"メモ欄%1のタイトル名"_s.arg(u.gyoNo + 1);
                break;
            case Place::ReportName:
                where = u"印刷レイアウト名"_s;
                break;
        }
        places << where + u"："_s + nameCharacters(u.characters);
    }
    if (unfit.size() > kListed) places << u"ほか %1 か所"_s.arg(unfit.size() - kListed);
    const QString question =
        u"\r\n次の文字は見積ファイルに保存できません。保存すると「?」になります。\r\n\r\n"_s +
        places.join(u"\r\n"_s) + u"\r\n\r\nこのまま保存しますか？"_s;
    if (Msg::confirm(question, MsgButtons::YesNo) == MsgResult::Yes) return true;
    Msg::info(u"\r\n保存しませんでした。"_s);
    return false;
}

bool TFrmMis::ConfirmTextsTheFileCannotHold() {
    const EstimateTexts texts(*this);
    return confirmUnfitTexts(texts.Unfit());
}

void TFrmMis::showSavedTexts(EstimateTexts& texts) {
    for (int tab = 0; tab < TabCtl1->count() && tab < 2; ++tab)
        TabCtl1->setTabText(tab, cp932Form(TabCtl1->tabText(tab)));
    if (!texts.TakeFileForm()) return;
    // The window's own memo cursor and the tree read the texts again too.
    if (mTblMem.Active() && !mTblMem.Editing()) mTblMem.Refresh();
    BuildTree();
}
