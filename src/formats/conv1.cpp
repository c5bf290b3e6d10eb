#include "formats/conv1.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/QETbl.h"
#include "db/TableScope.h"
#include "formats/EstimateFormats.h"
#include "formats/FormatDialogs.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

const std::array<ConversionKind, 10>& ConversionKinds() {
    static const std::array<ConversionKind, 10> kinds = {{
        {u"Tivrel V8 (*.tq8)"_s, u"TivrelV8 (*.tq8)|*.tq8"_s, u".tq8"_s},
        {u"Tivrel V7 (*.tq7)"_s, u"TivrelV7 (*.tq7)|*.tq7"_s, u".tq7"_s},
        {u"Tivrel V6 (*.tq6)"_s, u"TivrelV6 (*.tq6)|*.tq6"_s, u".tq6"_s},
        {u"Tivrel V5 (*.tq5)"_s, u"TivrelV5 (*.tq5)|*.tq5"_s, u".tq5"_s},
        {u"Tivrel V4 (*.tq4)"_s, u"TivrelV4 (*.tq4)|*.tq4"_s, u".tq4"_s},
        {u"Tivrel V3 (*.tq3)"_s, u"TivrelV3 (*.tq3)|*.tq3"_s, u".tq3"_s},
        {u"Vantor V3 (*.vr3)"_s, u"VantorV3 (*.vr3)|*.vr3"_s, u".vr3"_s},
        {u"Vantor V2 (*.vr2)"_s, u"VantorV2 (*.vr2)|*.vr2"_s, u".vr2"_s},
        {u"Vantor (*.vr1)"_s, u"Vantor (*.vr1)|*.vr1"_s, u".vr1"_s},
        {u"Korvel (*.kv1)"_s, u"Korvel (*.kv1)|*.kv1"_s, u".kv1"_s},
    }};
    return kinds;
}

bool ConversionKindAllowed(int kind, int myVerNo) {
    if (kind < 0 || kind >= int(ConversionKinds().size())) return false;
    return myVerNo != kOnlyV8V7 || kind <= 1;
}

bool ConvertEstimate(const QString& fileName, int myVerNo) {
    const QString suffix = QFileInfo(fileName).suffix();
    const QString ext = suffix.isEmpty() ? QString() : u'.' + suffix.toLower();
    int kind = -1;
    for (int k = 0; k < int(ConversionKinds().size()); ++k)
        if (ConversionKinds()[size_t(k)].extension == ext) kind = k;
    if (kind < 0) {
        Msg::warning(u"\r\nこの種類のファイルには変換できません。\r\n"_s + fileName);
        return false;
    }
    if (!ConversionKindAllowed(kind, myVerNo)) {
        Msg::warning(
            u"\r\nこの見積書は工事項目コードに199より大きい番号を使用しているため、"
            u"この種類の見積書には変換できません。"_s);
        return false;
    }
    const EstimateFormat* format = FindEstimateFormat(ext);
    if (!format || !format->writer) throw AppError(u"\"%1\" のファイルは書き込めません。"_s.arg(ext));
    format->writer(fileName);
    return true;
}

QString WithExtension(const QString& name, const QString& ext) {
    if (name.isEmpty()) return ext;
    const QString suffix = QFileInfo(name).suffix();
    return suffix.isEmpty() ? name + ext : name.left(name.size() - suffix.size() - 1) + ext;
}

TFrmCvt1::TFrmCvt1(QWidget* owner) : QDialog(owner) {
    setWindowTitle(u"見積書変換"_s);
    setFixedSize(265, 266);
    auto* group = new QGroupBox(u"見積書の種類"_s, this);
    group->setGeometry(8, 4, 160, 254);
    auto* column = new QVBoxLayout(group);
    RgFile1 = new QButtonGroup(this);
    for (int k = 0; k < int(mItems.size()); ++k) {
        mItems[size_t(k)] = new QRadioButton(ConversionKinds()[size_t(k)].caption, group);
        column->addWidget(mItems[size_t(k)]);
        RgFile1->addButton(mItems[size_t(k)], k);
    }
    mItems[0]->setChecked(true);
    auto* Button1 = new QPushButton(u"OK"_s, this);
    Button1->setGeometry(176, 12, 81, 25);
    Button1->setDefault(true);
    auto* Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    Button2->setGeometry(176, 44, 81, 25);
    connect(Button1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

int TFrmCvt1::ItemIndex() const {
    return RgFile1->checkedId();
}

void TFrmCvt1::SetItemIndex(int index) {
    if (index >= 0 && index < int(mItems.size()) && mItems[size_t(index)]->isEnabled())
        mItems[size_t(index)]->setChecked(true);
}

bool TFrmCvt1::ItemEnabled(int index) const {
    return index >= 0 && index < int(mItems.size()) && mItems[size_t(index)]->isEnabled();
}

void TFrmCvt1::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TFrmCvt1::FormShow() {
    for (int k = 0; k < int(mItems.size()); ++k)
        mItems[size_t(k)]->setEnabled(ConversionKindAllowed(k, myVerNo));
}

void TFrmCvt1::Button1Click() {
    // The writers read the report names of the estimate's print slots from it.
    const db::TableScope rep(FrmDbm->TblRep);
    const int kind = ItemIndex();
    if (kind < 0) return;
    const ConversionKind& k = ConversionKinds()[size_t(kind)];
    SaveDialog1FileName = WithExtension(SaveDialog1FileName, k.extension);
    QString chosen = ChooseSaveFile({.parent = this,
                                     .proposed = SaveDialog1FileName,
                                     .filter = QtFilter(k.filter),
                                     .defaultSuffix = k.extension.mid(1)});
    if (chosen.isEmpty()) return;
    // The default extension, also where a platform dialog leaves it to the caller.
    if (QFileInfo(chosen).suffix().isEmpty()) chosen += k.extension;
    SaveDialog1FileName = chosen;
    if (ConvertEstimate(chosen, myVerNo)) accept();
}

}  // namespace qe::formats
