// One older or sibling file read as one transaction: a refused or damaged file keeps no row and
// is named in a warning with what is wrong after its name, as the current format's reader does.
#pragma once
#include <QDir>
#include <QString>
#include <optional>

#include "data/IEstimateContext.h"
#include "db/Database.h"
#include "formats/LayoutCodec.h"
#include "platform/Msg.h"

namespace qe::formats {

// A refused file is named under its format's text, with what is wrong with it after the name.
inline int RefuseFile(const QString& refusal, const QString& fileName, const QString& detail = {}) {
    using namespace Qt::Literals::StringLiterals;
    QString text = refusal + u"\r\n"_s + QDir::toNativeSeparators(fileName);
    if (!detail.isEmpty()) text += u"\r\n"_s + detail;
    Msg::warning(text, MsgButtons::YesOnly);
    return 1;
}

// makeReader() builds the format's reader inside the transaction; its read(input, state) gives
// the version and its cancel() forgets what it staged.
template <class MakeReader, class Input>
int ReadAsOneTransaction(db::Database& database, const QString& refusal, const QString& fileName,
                         const Input& input, EstimateEditorState* editorState,
                         MakeReader makeReader) {
    using namespace Qt::Literals::StringLiterals;
    EstimateEditorState state;
    int version = 0;
    std::optional<QString> detail;
    {
        db::Transaction tx(database);
        auto reader = makeReader();
        try {
            version = reader.read(input, state);
        } catch (const Refusal& e) {
            detail = e.detail;
        } catch (const AppError& e) {
            // A value the tables refuse is as much a damage of the file as one we check.
            detail = e.message();
        } catch (...) {
            reader.cancel();
            throw;
        }
        if (detail)
            reader.cancel();  // the transaction takes back every row of the file
        else
            tx.Commit();
    }
    if (detail) return RefuseFile(refusal, fileName, *detail);
    if (editorState) *editorState = state;
    return version;
}

}  // namespace qe::formats
