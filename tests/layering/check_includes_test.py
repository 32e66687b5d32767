#!/usr/bin/env python3
"""The layering checker's rule matching, and a whole run over a small tree.

Usage: check_includes_test.py <folder of check_includes.py>
"""
import os
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, sys.argv.pop(1) if len(sys.argv) > 1 else
                os.path.join(os.path.dirname(__file__), '..', '..', 'tools', 'layering'))
import check_includes as ci  # noqa: E402

RULES = textwrap.dedent('''\
    src/platform:
    src/shell: platform   # base
    src/vpn: shell platform
    src/account: shell platform
    src/shell/app: account vpn shell platform
    tools/devservice:
    src/account: +vpn/state_subject.h  # temporary
    ''')


class RuleMatching(unittest.TestCase):
    def setUp(self):
        self.rules = ci.parse_rules(RULES)

    def test_include_table(self):
        cases = [
            # from file, target, allowed
            ('src/vpn/a.cpp', 'src/vpn/b.h', True),           # own folder
            ('src/vpn/a.cpp', 'src/shell/log.h', True),       # a lower layer
            ('src/vpn/a.cpp', 'src/account/c.h', False),      # a neighbour
            ('src/shell/log.cpp', 'src/vpn/b.h', False),      # upwards
            ('src/vpn/a.cpp', 'src/shell/app/app.h', False),  # "shell" is not "shell/app"
            ('src/shell/log.cpp', 'src/shell/app/app.h', False),
            ('src/shell/app/app.cpp', 'src/shell/log.h', True),
            ('src/shell/app/app.cpp', 'src/account/c.h', True),
            ('src/platform/x/deep.cpp', 'src/platform/y.h', True),  # sub-folder of a layer
            ('src/platform/x.cpp', 'src/shell/log.h', False),
            ('src/account/c.cpp', 'src/vpn/state_subject.h', True),  # the exception
            ('src/account/c.cpp', 'src/vpn/connector.h', False),     # only that header
            ('src/vpn/a.cpp', 'src/vpn/state_subject.h', True),
            ('src/shell/log.cpp', 'src/vpn/state_subject.h', False),  # not for others
            ('tools/devservice/s.cpp', 'tools/devservice/s.h', True),
            ('tools/devservice/s.cpp', 'src/platform/fs.h', False),  # stand-in shares nothing
        ]
        for source, target, allowed in cases:
            with self.subTest(source=source, target=target):
                fault = ci.include_fault(self.rules, source, target[4:], target)
                self.assertEqual(fault is None, allowed, fault)

    def test_folder_without_line(self):
        fault = ci.include_fault(self.rules, 'src/mystery/m.cpp', 'shell/log.h', 'src/shell/log.h')
        self.assertIn('no line', fault)
        fault = ci.include_fault(self.rules, 'src/vpn/a.cpp', 'mystery/m.h', 'src/mystery/m.h')
        self.assertIn('no line', fault)

    def test_deepest_line_wins(self):
        self.assertEqual(self.rules.layer_of('src/shell/app'), 'src/shell/app')
        self.assertEqual(self.rules.layer_of('src/shell/app/x'), 'src/shell/app')
        self.assertEqual(self.rules.layer_of('src/shell'), 'src/shell')
        self.assertEqual(self.rules.layer_of('src/shellfish'), None)

    def test_bad_tables(self):
        for text in ['src/a: b\nsrc/a: c\n',           # two lines for one folder
                     'src/a b\n',                       # no colon
                     'src/a: +x/y.h\n',                 # exception without a line
                     'src/a: b +x/y.h\n',               # mixed
                     '../a: b\n']:
            with self.subTest(text=text):
                with self.assertRaises(ci.RulesError):
                    ci.parse_rules(text)


class WholeTree(unittest.TestCase):
    """A miniature tree: clean, then one fault at a time."""

    FILES = {
        'src/CMakeLists.txt': 'add_subdirectory(platform)\nadd_subdirectory(shell)\n'
                              'add_subdirectory(vpn)\nadd_subdirectory(account)\n'
                              'add_subdirectory(shell/app)\n',
        'src/platform/CMakeLists.txt': 'volan_library(volan_platform)\n',
        'src/platform/fs.h': '#pragma once\n#include <string>\n',
        'src/shell/CMakeLists.txt': 'volan_library(volan_shell DEPS volan_platform)\n',
        'src/shell/log.h': '#include "platform/fs.h"\n',
        'src/shell/log.cpp': '#include "log.h"\n',
        'src/vpn/CMakeLists.txt': 'volan_library(volan_vpn DEPS volan_shell volan_platform)\n',
        'src/vpn/state_subject.h': '#include "shell/log.h"\n',
        'src/account/CMakeLists.txt':
            'volan_library(volan_account DEPS volan_shell volan_platform\n'
            '  volan_vpn)  # temporary\n',
        'src/account/c.cpp': '#include "vpn/state_subject.h"\n#include "../shell/log.h"\n',
        'src/shell/app/CMakeLists.txt':
            'volan_library(volan_app DEPS volan_account volan_vpn volan_shell volan_platform)\n',
        'src/shell/app/app.cpp': '#include "account/c.cpp"\n#include <vector>\n',
        'tools/devservice/s.cpp': '#include "s.h"\n',
        'tools/devservice/s.h': '#pragma once\n',
    }

    def run_tree(self, changes):
        with tempfile.TemporaryDirectory() as root:
            files = dict(self.FILES)
            files.update(changes)
            for rel, text in files.items():
                if text is None:
                    continue
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'w') as f:
                    f.write(text)
            rules = ci.parse_rules(RULES)
            return ci.include_faults(root, rules) + ci.build_faults(root, rules)

    def test_clean_tree(self):
        self.assertEqual(self.run_tree({}), [])

    def test_faults(self):
        cases = [
            ({'src/shell/log.cpp': '#include "log.h"\n#include "vpn/state_subject.h"\n'},
             'src/shell/log.cpp:2: includes "vpn/state_subject.h"'),
            ({'src/vpn/v.cpp': '#include "../account/c.cpp"\n'},  # relative path upwards
             'src/vpn/v.cpp:1: includes "../account/c.cpp" (src/account)'),
            ({'src/vpn/v.cpp': '#include "vpn/missing.h"\n'}, 'is not a file of ours'),
            ({'src/extra/e.cpp': '\n'}, 'src/extra: holds sources but has no line'),
            ({'src/vpn/CMakeLists.txt': None}, 'src/vpn: has no CMakeLists.txt'),
            ({'src/CMakeLists.txt': 'add_subdirectory(platform)\nadd_subdirectory(shell)\n'
                                    'add_subdirectory(account)\nadd_subdirectory(shell/app)\n'},
             'src/vpn: is never added'),
            ({'src/vpn/CMakeLists.txt': 'volan_library(volan_vpn DEPS volan_account volan_shell '
                                        'volan_platform)\n'},
             'not in the rules: volan_account'),
            ({'src/vpn/CMakeLists.txt': 'volan_library(volan_vpn DEPS volan_shell)\n'},
             'missing: volan_platform'),
            ({'src/vpn/CMakeLists.txt': 'volan_library(volan_vpn DEPS volan_shell\n'
                                        '  volan_platform)  # volan_account\n'}, None),
            ({'src/vpn/CMakeLists.txt': 'volan_library(volan_tunnel DEPS volan_shell '
                                        'volan_platform)\n'}, 'expected "volan_vpn"'),
            ({'tools/devservice/s.cpp': '#include "platform/fs.h"\n'},
             'tools/devservice/s.cpp:1: includes "platform/fs.h"'),
        ]
        for changes, expected in cases:
            with self.subTest(changes=changes):
                faults = self.run_tree(changes)
                if expected is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertIn(expected, faults[0])


if __name__ == '__main__':
    unittest.main()
