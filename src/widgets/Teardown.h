// The first step in the destructor of a window, dialog or grid that filters its children's
// events or listens to them or to the application. Its children are deleted one by one after
// its own members are gone, and a focused child still sends focus and hide events on its way
// out: the object must stop hearing them before anything of it goes.
#pragma once

class QObject;

namespace qe {

// From here on no event filter of `self` runs for itself or its descendants, no signal of a
// descendant reaches a slot or handler of `self`, and neither `self` nor anything under it
// (a grid's focus handler, a child filtering the application's events) hears the application.
void DetachFromEvents(QObject* self);

}  // namespace qe
