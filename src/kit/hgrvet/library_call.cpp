#include "kit/hgrvet/library_call.h"

namespace hgrvet::kit {
namespace {
[[noreturn]] void throw_fault(const rt::Fault& f) { throw LibraryFault(f); }
}  // namespace

LibraryCalls::LibraryCalls() : previous_(rt::set_fault_handler(throw_fault)) {}
LibraryCalls::~LibraryCalls() { rt::set_fault_handler(previous_); }

}  // namespace hgrvet::kit
