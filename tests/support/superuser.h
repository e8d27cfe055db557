#pragma once

// Whether the test runs as the user whom no file permission stops (root);
// never so on Windows, where permissions are access lists.
bool runsAsSuperUser();
