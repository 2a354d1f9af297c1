/*
 * Carries the checked action choice through a modal result: OkResult encodes it and KindOfResult
 * decodes it to an action kind, so choice 2 leaves as 14 and comes back as 7.
 */
#include "tasks/select_actions.hpp"

namespace vr::tasks {

SelectActionsPresenter& SelectActionsPresenter::Instance() {
  static SelectActionsPresenter instance;
  return instance;
}

int SelectActionsPresenter::OkResult() const {
  switch (choice) {
    case 0: return 1;
    case 1: return 6;
    case 2: return 14;
    default: return -1;
  }
}

int SelectActionsPresenter::KindOfResult(int modalResult) {
  switch (modalResult) {
    case 1: return 0;
    case 6: return 6;
    case 14: return 7;
    default: return -1;
  }
}

}  // namespace vr::tasks
