// The estimate window's tools that compute one value into the current line: the write-back of
// a computed price, the miscellaneous-material rate, the compound-price change, the unit-price
// text and the labour-factor switch.
#pragma once

class TFrmMis;

namespace qe {

// Puts the current line into edit state and writes value into the grid's current column; a
// unit price also sets the tax-inclusive price (tax rounding, tax rate). A value that does not
// fit the field is refused with the range message and the field keeps its value.
void WriteBackRetKin(TFrmMis& window, double retKin);

// 雑材率１ (which 1) or 雑材率２ (2): the per-cent share of the material amounts of the other
// lines of the shown item, written into the current column.
void RunZatu(TFrmMis& window, int which);

// "複合単価に変更(&F)...": TFrChgFuku, then the write-back of its value.
void MnSelFukuClick(TFrmMis& window);
// "単価・原価処理(&T)" opens: "単価文字(&M)" is checked on a unit-price text line and offered
// only in the unit-price column.
void MnTanClick(TFrmMis& window);
// "単価文字(&M)": a unit-price text line back to a normal line priced from its master price, or
// a line into a unit-price text line showing the settings' texts.
void MnTMojiClick(TFrmMis& window);
// "歩掛切換(&B)": the line's labour-factor choice; in compound-price bulk editing a compound
// line is priced again with the chosen factor.
void MnKakeClick(TFrmMis& window);

}  // namespace qe
