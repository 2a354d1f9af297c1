// The action-choice window's logic. Its choice is kept between uses, as the
// window lives for the whole program.
#pragma once

namespace vr::tasks {

class SelectActionsPresenter {
 public:
  // The program-wide instance.
  static SelectActionsPresenter& Instance();
  int choice = 0;  // 0 application, 1 mail, 2 message, -1 none
  // OK: 1, 6 or 14 for the choice, -1 when none is checked.
  int OkResult() const;
  // Cancel unchecks all three.
  void Cancel() { choice = -1; }
  // The action kind a modal result stands for (1 -> 0, 6 -> 6, 14 -> 7), -1 for any other.
  static int KindOfResult(int modalResult);
};

}  // namespace vr::tasks
