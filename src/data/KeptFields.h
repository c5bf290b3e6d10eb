// The item fields a re-entered code leaves alone on a line: the seventeen fields the user can
// choose, the settings text that stores the choice, and the one map from a chosen key to the
// line fields it protects.
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace qe {

struct KeptField {
    QString label;  // as the dialog lists it ("品番" ...)
    QString key;    // as the settings text stores it ("fHinban", "fMSu,fGSu" ...)
};

// The offered fields in the dialog's order.
const std::vector<KeptField>& OfferedKeptFields();

// The settings text of chosen keys as comma text (a key holding a comma in double quotes);
// an empty choice is a pair of double quotes.
QString KeptFieldsToText(const QStringList& keys);
// The keys of a settings text, read as comma text.
QStringList KeptFieldsFromText(const QString& text);

// True when the line field is protected by one of the keys in offHin (the settings text).
// Unknown keys protect nothing.
bool CheckJyogaiHin(const QString& offHin, const QString& lineField);

}  // namespace qe
