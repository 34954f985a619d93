"""The sidebar's window state as the window manager sees it, at every show, in both modes.

Window managers drop a window's _NET_WM_STATE and _NET_WM_DESKTOP when it is hidden;
the sidebar must set them again before each show. Hidden and shown again through its
name on the session bus (no tray here), and switched between docked and floating by
the settings dialog's Save.
"""

import unittest

from lfharness import SETTINGS_LOG, SettingsDialog, SidebarTestCase, wait_for

SCREEN_W, SCREEN_H, BAR_W = 1280, 1024, 217


class WindowStateTest(SidebarTestCase):
    def setUp(self):
        super().setUp()
        self.bus = self.start_session_bus()
        self.x = self.start_x(SCREEN_W, SCREEN_H)

    def state_of(self, window):
        """What a taskbar, a pager and the window manager read from the window."""
        x = self.x
        states = x.window_property(window, "_NET_WM_STATE")
        strut = x.window_property(window, "_NET_WM_STRUT_PARTIAL").split("=")[-1]
        return {
            "dock type": "_NET_WM_WINDOW_TYPE_DOCK" in x.window_property(window,
                                                                     "_NET_WM_WINDOW_TYPE"),
            "no taskbar entry": "_NET_WM_STATE_SKIP_TASKBAR" in states,
            "no pager entry": "_NET_WM_STATE_SKIP_PAGER" in states,
            "on all desktops": "4294967295" in x.window_property(window, "_NET_WM_DESKTOP"),
            "above": "_NET_WM_STATE_ABOVE" in states,
            "strip reserved": [v.strip() for v in strut.split(",")][1:2] == [str(BAR_W)],
        }

    def expect_state(self, window, docked, when):
        expected = {"dock type": True, "no taskbar entry": True, "no pager entry": True,
                    "on all desktops": True, "above": not docked, "strip reserved": docked}
        try:
            wait_for(lambda: self.state_of(window) == expected, timeout=10,
                     what=f"the {'docked' if docked else 'floating'} state {when}")
        except AssertionError:
            self.assertEqual(self.state_of(window), expected, when)
        workarea = (0, 0, SCREEN_W - BAR_W if docked else SCREEN_W, SCREEN_H)
        wait_for(lambda: self.x.workarea() == workarea, timeout=10, what=f"the work area {when}")

    def hide_and_show(self, sidebar, window):
        sidebar.hide_with_title_strip(SCREEN_W - BAR_W)
        self.call_sidebar(self.bus, "Show")
        self.assertEqual(sidebar.wait_for_window(), window)

    def switch_mode_by_save(self, sidebar):
        dialog = SettingsDialog(sidebar, self.x)
        since = dialog.open_from_title_strip(SCREEN_W - BAR_W)
        controls = dialog.page_controls("SystemTab", since)
        dialog.click(controls["SystemTab:AppBarCheck"], dx=8)
        dialog.click(controls["SystemTab:SaveButton"])
        wait_for(lambda: not dialog.window(), timeout=10, what="the dialog closed")

    def test_floating_and_docked_keep_their_state_through_hide_show_and_save(self):
        self.sandbox.write_settings("[MainForm]\nIsAppBar=0\n")
        sidebar = self.start_sidebar(self.x, dict(self.bus, **SETTINGS_LOG))
        window = sidebar.wait_for_window()
        sidebar.wait_for_log("on the session bus")
        for docked in (False, True, False):
            self.expect_state(window, docked, "after start or Save")
            self.hide_and_show(sidebar, window)
            self.expect_state(window, docked, "after hide and show")
            self.switch_mode_by_save(sidebar)
        self.assertEqual(sidebar.stop(), 0)
        self.assertIn("IsAppBar=1", self.sandbox.read_settings())

    def test_started_docked_keeps_its_state_after_hide_and_show(self):
        sidebar = self.start_sidebar(self.x, self.bus)
        window = sidebar.wait_for_window()
        sidebar.wait_for_log("on the session bus")
        self.expect_state(window, True, "after start")
        self.hide_and_show(sidebar, window)
        self.expect_state(window, True, "after hide and show")
        self.assertEqual(sidebar.stop(), 0)


if __name__ == "__main__":
    unittest.main()
