/*
 * Builds maps from field names to the captions shown to the user. The header captions are a fixed
 * table here, while the line captions come from the grid kinds, so a changed column title changes
 * the messages too. Each call returns a new map that belongs to the caller.
 */
#include "data/FieldCaptions.h"

#include "data/GridLayout.h"

namespace qe {

std::map<QString, QString> HeaderFieldCaptions() {
    // Captions are not unique: fKeiCD and fKeisyo share one, so the map cannot be turned round to
    // find a field.
    static const std::pair<const char16_t*, const char16_t*> kCaptions[] = {
        {u"fMisNo2", u"見積No."},   {u"fNengo2", u"年号"},       {u"fYY2", u"年"},
        {u"fMM2", u"月"},           {u"fDD2", u"日"},            {u"fTeiCD", u"提出先ｺｰﾄﾞ"},
        {u"fTei1", u"名称（上）"},  {u"fTei2", u"名称（下）"},   {u"fKeiCD", u"敬称"},
        {u"fKeisyo", u"敬称"},      {u"fTanKu", u"見積単価"},    {u"fTRitsu", u"単価率"},
        {u"fHasu", u"端数"},        {u"fGrpCD", u"グループ"},    {u"fTanCD", u"担当者ｺｰﾄﾞ"},
        {u"fTMei", u"担当者"},      {u"fPHyo", u"印刷表題"},     {u"fHyodai", u"表題文字"},
        {u"fJyuKu", u"受注区分"},   {u"fRoumu1", u"労務単価Ａ"}, {u"fRoumu2", u"労務単価B"},
        {u"fRoumu3", u"労務単価C"}, {u"fRoumu4", u"労務単価D"},  {u"fRoumu5", u"労務単価E"},
        {u"fZSyori", u"消費税"},    {u"fZRitsu", u"消費税率"},   {u"fZHasu", u"消費税端数"},
        {u"fMemo", u"メモ"},        {u"fSyaCD", u"自社名ｺｰﾄﾞ"},  {u"fKin", u"合計"},
        {u"fGenka", u"原価合計"},   {u"fZei", u"消費税額"},
    };
    std::map<QString, QString> captions;
    for (const auto& [field, caption] : kCaptions)
        captions[QString::fromUtf16(field)] = QString::fromUtf16(caption);
    return captions;
}

std::map<QString, QString> LineFieldCaptions() {
    // If several grid kinds name the same field, the last one gives the caption.
    std::map<QString, QString> captions;
    for (const GridKind& k : GridKinds())
        captions[QString::fromUtf16(k.field)] = QString::fromUtf16(k.displayName);
    return captions;
}

}  // namespace qe
