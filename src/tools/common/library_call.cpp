/*
 * Makes runtime faults throw LibraryFault while a LibraryCalls object lives; its destructor puts
 * the previous handler back.
 */
#include "tools/common/library_call.h"

namespace hgrvet::tools {
namespace {
[[noreturn]] void throw_fault(const rt::Fault& f) { throw LibraryFault(f); }
}  // namespace

LibraryCalls::LibraryCalls() : previous_(rt::set_fault_handler(throw_fault)) {}
LibraryCalls::~LibraryCalls() { rt::set_fault_handler(previous_); }

}  // namespace hgrvet::tools
