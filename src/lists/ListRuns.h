// The lists' seam (platform/Choosers.h tells how the seams go): the report runs the list
// dialogs start, which tests replace to see what a dialog asks for without printing. An empty
// member runs the list's own report; resetChoosers() empties them.
#pragma once
#include <functional>

#include "platform/Choosers.h"

class QPrinter;

namespace qe {

class TFrmDbm;
class EstimateList;
struct ItemListRequest;
struct ListRequest;
struct EstimateListRequest;
class TFrmQr4;
class TFrmQr7;
class TFrmQrList;
template <class Form>
struct ReportRunHooks;
enum class RunState : int;

struct ListRuns {
    std::function<RunState(TFrmDbm&, QPrinter*, const ItemListRequest&,
                           const ReportRunHooks<TFrmQr4>&)>
        runItemList;
    std::function<RunState(TFrmDbm&, QPrinter*, const ListRequest&,
                           const ReportRunHooks<TFrmQrList>&)>
        runList;
    std::function<RunState(TFrmDbm&, const EstimateList&, QPrinter*, const EstimateListRequest&,
                           const ReportRunHooks<TFrmQr7>&)>
        runEstimateList;
};

inline ListRuns& listRuns() {
    return SeamOf<ListRuns>();
}

}  // namespace qe
