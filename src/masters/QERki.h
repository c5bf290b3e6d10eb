// The era table (元号, M10Rki.DB): name, one-letter abbreviation and the number that turns
// a year of the era into a Western year; newest era first. It can be refilled from the
// system's own list of the modern eras.
#pragma once
#include <QList>
#include <functional>

#include "masters/MasterForm.h"
#include "platform/Era.h"

namespace qe::masters {

class TFrmRki : public TFrmMaster {
    Q_OBJECT
  public:
    TFrmRki(QWidget* owner, db::Database& db);

    QPushButton* Button2 = nullptr;  // "ｼｽﾃﾑの設定を読込"
    // Replaces the rows with the system's eras after a confirmation, in one transaction: a
    // refused row (a repeated abbreviation) leaves the table as it was.
    void Button2Click();
    // A new row with the era name and the year offset already filled in; the user adds the
    // abbreviation and posts.
    void AppendEra(const QString& name, int sa1);
};

}  // namespace qe::masters
