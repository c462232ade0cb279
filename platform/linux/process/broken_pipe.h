#pragma once

// Makes a write to a pipe or socket whose reader has gone fail with EPIPE instead of ending the
// program with SIGPIPE: a saver whose log reader went away (`| head`, a dead logger, a closed
// terminal) keeps drawing, its messages dropped. A lost X connection is still noticed, by the
// failed write. Programs started from here get the default SIGPIPE back when they exec. Call
// it once, first thing in main.
void ignoreBrokenPipes();
