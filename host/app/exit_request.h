#pragma once
// Whether the program is on its way out, and how it is to end. The first
// request decides; later ones while it is under way change nothing.
namespace varu {

class ExitRequest {
 public:
  // True for the request that begins the exit.
  bool begin(int status, int signal_number = 0) {
    if (under_way_) return false;
    under_way_ = true;
    status_ = status;
    signal_ = signal_number;
    return true;
  }

  bool under_way() const { return under_way_; }
  int status() const { return status_; }
  // The signal that asked the process to end, or 0 when none did.
  int signal_number() const { return signal_; }

 private:
  bool under_way_ = false;
  int status_ = 0;
  int signal_ = 0;
};

}  // namespace varu
