/*
 * Forwards Tab cycling to the owning scheduler, whose answer decides whether Tab stays in the
 * view.
 */
#include "organizer/CalendarView.h"

#include "organizer/SchedulerControl.h"

bool CalendarView::cycleEvents(bool forward)
{
    return m_owner.cycleSelected(forward);
}
