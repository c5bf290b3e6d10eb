// The main window as the guide windows see it: its menu items by name and its activation. The
// installer (guide/Guides.h) gives each guide the main window's host; a guide made on its own
// has none and sees no main window.
#pragma once
#include <QString>
#include <memory>

namespace qe {

class IGuideHost {
  public:
    virtual ~IGuideHost() = default;
    // The item named `name` (a menu item or tool button) exists and is checked, or enabled.
    virtual bool ActionChecked(const QString& name) const = 0;
    virtual bool ActionEnabled(const QString& name) const = 0;
    // Runs the item as a click on it would.
    virtual void TriggerAction(const QString& name) = 0;
    // Sets the check mark of the item.
    virtual void CheckAction(const QString& name, bool on) = 0;
    // Brings the main window to the front; false when there is none.
    virtual bool ActivateMain() = 0;
};

using GuideHostPtr = std::shared_ptr<IGuideHost>;

// host, or one that sees no main window.
IGuideHost& GuideHostOr(const GuideHostPtr& host);

}  // namespace qe
