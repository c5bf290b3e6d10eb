// The dialogs' OK and cancel buttons sit together at the right of their row.
#pragma once
#include <QHBoxLayout>
#include <QPushButton>

namespace qe {

inline QHBoxLayout* ButtonRow(QPushButton* ok, QPushButton* cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace qe
