#pragma once
// The program's own FrameHooks: pages open in the user's browser, the
// settings button opens the settings window, the service notice check starts
// once the window is up, and a refused connection shows the service's notice
// page. UI thread (the main window's), unless a function says otherwise.
#include <memory>
#include <string>

#include "mainwnd/volan_frame.h"
#include "windows/notice_check.h"

// What OpenMainWindow gives the window.
FrameHooks ProgramFrameHooks();

// The notice check's seams for `frame`: the frame as the pop-up's parent,
// the account of its sign-in reply, config/version.ini, the service's
// notice address and the settings store. The expiry reminder goes to the
// frame's connection side from the notice worker.
NoticeSeams ProgramNoticeSeams(CVolanFrame& frame);

// Makes the check of `seams`, hands it to `frame` (which stops it when its
// window is destroyed and keeps it until the frame goes) and starts it.
void StartNoticeCheck(CVolanFrame& frame, NoticeSeams seams);

// The settings window, modal over `frame`; returns once it closed. A new
// language relabels the frame; the refresh it starts answers through the
// frame's nodes-ready target.
void OpenSettingsOver(CVolanFrame& frame);

// The service's page `pageKey` in the notice pop-up over `frame`, modal on
// the calling thread; the address is built as the notice check builds it.
void ShowServiceNotice(CVolanFrame& frame, const std::string& pageKey, const std::string& title);
