// The action editor window.
#pragma once

#include <memory>

#include "tasks/action_records.hpp"

namespace vr::tasks::win {

// isNew: on OK `record` receives a new program record. Otherwise the record is
// shown (program records editable) and changed in place on OK. True on OK.
bool EditAction(std::unique_ptr<TActionRecord>& record, bool isNew);

}  // namespace vr::tasks::win
