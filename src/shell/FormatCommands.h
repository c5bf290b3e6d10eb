// The commands of the older and sibling formats: the Vantor import with its expense mapping
// from the main window, the conversion and the report-file extraction of the estimate window.
#pragma once

class TFrmMain;
class TFrmMis;

namespace qe::formats {
class TFrReadVantor;
}

namespace qe::shell {

// Connects "Vantorのファイルを開く...", "Vantor経費読込設定...", "見積書変換(&C)..." and
// "レポートファイルを展開(&R)..." and gives the import dialog its way back to the main window.
void WireFormatCommands(TFrmMain& main);

void MnReadVantorClick(TFrmMain& main);
void MnVtoTClick(TFrmMain& main);
// Opens the import's temporary file as a new estimate in copy mode, deletes the file, keeps
// the Vantor file as the estimate's origin and recalculates; a changed total goes to the
// dialog's log. Closes the dialog when ok and the totals agree.
void OpenVantorFile(TFrmMain& main, formats::TFrReadVantor& dialog, bool ok);
void N11Click(TFrmMis& window);
void N15Click(TFrmMis& window);

}  // namespace qe::shell
