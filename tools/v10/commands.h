// The subcommands of the v10 model tool. Each takes the arguments after its
// name and returns the exit status: 0 done, 1 refused input, 2 usage error.
#pragma once

constexpr int EXIT_OK = 0;
constexpr int EXIT_REFUSED = 1;
constexpr int EXIT_USAGE = 2;

int v10_render(int argc, char** argv);
int v10_city(int argc, char** argv);
int v10_import(int argc, char** argv);
int v10_from_obj(int argc, char** argv);
int v10_to_obj(int argc, char** argv);
int v10_info(int argc, char** argv);
int v10_fly(int argc, char** argv);
