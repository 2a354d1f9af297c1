// Kept for the files that still include it by this name: each routine it used to hold
// now lives in a header named after what it holds.
#pragma once

#include "shell/command_line.hpp"
#include "shell/external_ip.hpp"
#include "shell/name_value_lists.hpp"
#include "shell/reload_wait.hpp"
#include "shell/windows_version.hpp"
