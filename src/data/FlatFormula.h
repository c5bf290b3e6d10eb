// The flat part of a numeric formula (no parentheses): terms joined by + and -, factors joined
// by * and / from left to right. The first character of a term belongs to its factor, so a
// leading sign is the number's; an operator followed by + or - ends the term there. The cell
// evaluator and the formula lines share this grammar and differ in how a factor is read and
// what a division by zero says.
#pragma once
#include <QString>
#include <QStringView>

#include "platform/Msg.h"

namespace qe {

inline bool IsFormulaOperator(QChar c) {
    return c == u'*' || c == u'+' || c == u'-' || c == u'/';
}

// A division by zero shows the message (warning, OK) and makes the whole part 0.
template <class FactorValue>
double EvalFlatFormula(QStringView text, FactorValue&& factorValue,
                       const QString& divisionByZeroMessage) {
    double sum = 0;
    QChar sign;
    qsizetype i = 0;
    const qsizetype end = text.size();
    while (i < end) {
        double product = 0;
        QChar op;
        qsizetype stop = end;  // the character that ended the term
        for (;;) {
            qsizetype j = i + 1;  // the first character always belongs to the factor
            while (j < end && !IsFormulaOperator(text[j])) ++j;
            const double f = factorValue(text.sliced(i, j - i));
            if (op.isNull()) {
                product = f;
            } else if (op == u'*') {
                product *= f;
            } else {
                if (f == 0) {
                    Msg::warning(divisionByZeroMessage);
                    return 0;
                }
                product /= f;
            }
            if (j >= end) break;
            if (text[j] == u'+' || text[j] == u'-') {
                stop = j;
                break;
            }
            op = text[j];
            if (j + 1 >= end) break;
            if (text[j + 1] == u'+' || text[j + 1] == u'-') {
                stop = j + 1;
                break;
            }
            i = j + 1;
        }
        sum += sign == u'-' ? -product : product;
        if (stop >= end) break;
        sign = text[stop];
        i = stop + 1;
    }
    return sum;
}

}  // namespace qe
