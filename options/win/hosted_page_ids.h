// The empty page that holds a sheet of another subsystem (hosted_page.rc).
#pragma once

#define IDD_HOSTED_PAGE 4800
