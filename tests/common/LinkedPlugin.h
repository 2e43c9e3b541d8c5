// The entry points of the plug-in linked into a test program, for a
// hostkit::HostSession: the host calls the real PI_ functions directly.
#pragma once

#include "hostkit/HostSession.h"
#include "plugin/EntryPoints.h"

inline hostkit::PluginEntryPoints LinkedPluginEntryPoints() {
  hostkit::PluginEntryPoints entry;
  entry.Open = PI_Open;
  entry.Close = PI_Close;
  entry.About = PI_About;
  entry.Work = PI_Work;
  entry.SequenceStart = PI_SequenceStart;
  entry.Start = PI_Start;
  entry.Finish = PI_Finish;
  entry.SequenceFinish = PI_SequenceFinish;
  entry.Parameters = PI_Parameters;
  entry.Msg = PI_Msg;
  return entry;
}
