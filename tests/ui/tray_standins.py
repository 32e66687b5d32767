#!/usr/bin/python3
"""Strict stand-ins for the desktop's tray host and notification daemon on
the session bus the test made: owns org.kde.StatusNotifierWatcher and
org.freedesktop.Notifications, logs what the program does as JSON lines, and
clicks the tray menu entry named on the command line once an item registers.

With --hold it is only a notification daemon that takes the name over from
the first one and answers no Notify until it gets SIGUSR1 (then each held
call gets id 42 onwards) and no CloseNotification ever; the name goes back to
the first one when it ends.

usage: tray_standins.py LOG_FILE MENU_LABEL_TO_CLICK
       tray_standins.py LOG_FILE --hold
"""
import json
import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

LOG, CLICK = sys.argv[1], sys.argv[2]


def log(**entry):
    with open(LOG, "a") as f:
        f.write(json.dumps(entry) + "\n")


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus

    @dbus.service.method("org.kde.StatusNotifierWatcher", in_signature="s", out_signature="",
                         sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # The item lives at the caller's name; the argument is a path or a name.
        path = service if service.startswith("/") else "/StatusNotifierItem"
        name = sender if service.startswith("/") else service
        GLib.timeout_add(300, self.inspect, name, path)

    @dbus.service.method("org.kde.StatusNotifierWatcher", in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, iface, prop):
        if prop == "IsStatusNotifierHostRegistered":
            return dbus.Boolean(True)
        if prop == "ProtocolVersion":
            return dbus.Int32(0)
        if prop == "RegisteredStatusNotifierItems":
            return dbus.Array([], signature="s")
        raise dbus.exceptions.DBusException("org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, iface):
        return {"IsStatusNotifierHostRegistered": dbus.Boolean(True),
                "ProtocolVersion": dbus.Int32(0),
                "RegisteredStatusNotifierItems": dbus.Array([], signature="s")}

    @dbus.service.signal("org.kde.StatusNotifierWatcher", signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    def inspect(self, name, path):
        item = self.bus.get_object(name, path)
        props = dbus.Interface(item, dbus.PROPERTIES_IFACE)
        get = lambda p: props.Get("org.kde.StatusNotifierItem", p)
        menu_path = str(get("Menu"))
        log(event="item", icon=str(get("IconName")), status=str(get("Status")),
            title=str(get("Title")), menu=menu_path, theme=str(get("IconThemePath")))
        menu = dbus.Interface(self.bus.get_object(name, menu_path), "com.canonical.dbusmenu")
        _, layout = menu.GetLayout(0, -1, [])
        labels = []
        for child in layout[2]:
            cid, cprops = int(child[0]), child[1]
            label = str(cprops.get("label", ""))
            labels.append(label)
            if label == CLICK:
                menu.Event(cid, "clicked", dbus.Int32(0), dbus.UInt32(0))
        log(event="menu", labels=labels)
        return False


class Notifications(dbus.service.Object):
    def __init__(self, bus, first_id=1):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.next = first_id
        self.shown = set()

    def take_id(self, replaces):
        # A balloon that is still up is replaced in place and keeps its id.
        if replaces in self.shown:
            return replaces
        nid = self.next
        self.next += 1
        self.shown.add(nid)
        return nid

    @dbus.service.method("org.freedesktop.Notifications", in_signature="susssasa{sv}i",
                         out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        nid = self.take_id(int(replaces))
        log(event="notify", id=nid, app=str(app), summary=str(summary), body=str(body),
            icon=str(icon), replaces=int(replaces))
        return dbus.UInt32(nid)

    @dbus.service.method("org.freedesktop.Notifications", in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        if int(nid) not in self.shown:
            log(event="bad-close", id=int(nid))
            raise dbus.exceptions.DBusException("no such notification")
        self.shown.discard(int(nid))
        log(event="close", id=int(nid))

    @dbus.service.method("org.freedesktop.Notifications", in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method("org.freedesktop.Notifications", in_signature="",
                         out_signature="ssss")
    def GetServerInformation(self):
        return ("standin", "volan-tests", "1", "1.2")


class HeldNotifications(Notifications):
    """Takes Notify and answers only on SIGUSR1."""

    def __init__(self, bus):
        super().__init__(bus, first_id=42)
        self.held = []
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, self.release)

    @dbus.service.method("org.freedesktop.Notifications", in_signature="susssasa{sv}i",
                         out_signature="u", async_callbacks=("reply", "error"))
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout, reply, error):
        log(event="held", app=str(app), summary=str(summary), body=str(body),
            replaces=int(replaces))
        self.held.append((int(replaces), str(summary), str(body), reply))

    @dbus.service.method("org.freedesktop.Notifications", in_signature="u", out_signature="",
                         async_callbacks=("reply", "error"))
    def CloseNotification(self, nid, reply, error):
        known = int(nid) in self.shown
        self.shown.discard(int(nid))
        log(event="close" if known else "bad-close", id=int(nid))

    def release(self):
        for replaces, summary, body, reply in self.held:
            nid = self.take_id(replaces)
            log(event="notify", id=nid, summary=summary, body=body, replaces=replaces)
            reply(dbus.UInt32(nid))
        self.held = []
        return True


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
if CLICK == "--hold":
    keep = [dbus.service.BusName("org.freedesktop.Notifications", bus, replace_existing=True,
                                 do_not_queue=True)]
    objs = [HeldNotifications(bus)]
else:
    keep = [dbus.service.BusName("org.kde.StatusNotifierWatcher", bus),
            dbus.service.BusName("org.freedesktop.Notifications", bus, allow_replacement=True)]
    objs = [Watcher(bus), Notifications(bus)]
log(event="ready")
GLib.MainLoop().run()
