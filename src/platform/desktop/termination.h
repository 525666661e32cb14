#pragma once

class QDialog;

namespace velorin::desktop {

// Marks the program as ending; cannot be withdrawn. Every modal dialog that is open ends as
// cancelled, modal screens opened afterwards through execModal end at once, and the main event
// loop (runEventLoop) ends once control is back in it, after the event being handled. A notice
// box shown after the request (through ModalScope) still waits for the user.
void requestTermination();
bool terminationRequested();
// Forgets a request: for a process that runs several sessions in a row, such as a test runner.
void clearTerminationRequest();

// Shows `dialog` modally; returns QDialog::Rejected at once when termination was requested.
int execModal(QDialog& dialog);

// Runs the application's event loop until the last window closes or termination is requested.
// Returns at once when termination was requested before.
int runEventLoop();

// Marks a modal loop of our own (a message box) while it runs: the main loop does not end
// under it, only after it.
class ModalScope {
 public:
  ModalScope();
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;
};

}  // namespace velorin::desktop
