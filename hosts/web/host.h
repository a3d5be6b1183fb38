// The web host: a browser page is the PC's screen, keyboard and mouse.
#pragma once

// Reads the settings the page gave (as environment variables), hooks the
// page's events and becomes the PC's host. Returns 0, or the exit status
// to end with after a message on standard error.
int start_web_host();
