#!/usr/bin/env python3
"""The longest functions of the C++ files under the folders given: the lines
from a function's opening brace to its closing one, longest first."""
import re
import sys
from pathlib import Path

def blank_out(text):
    """The text with comments, string and character literals (raw strings too)
    replaced by blanks, line breaks kept, so that braces count true."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i)); i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2); j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j])); i = j
        elif c == 'R' and i + 1 < n and text[i + 1] == '"' and (i == 0 or not (text[i-1].isalnum() or text[i-1] == '_')):
            k = text.find('(', i + 2)
            delim = ')' + text[i + 2:k] + '"'
            j = text.find(delim, k); j = n if j < 0 else j + len(delim)
            out.append(re.sub(r'[^\n]', ' ', text[i:j])); i = j
        elif c == '"' or (c == "'" and not (i > 0 and text[i-1].isalnum())):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            j += 1
            out.append(re.sub(r'[^\n]', ' ', text[i:j])); i = j
        else:
            out.append(c); i += 1
    return ''.join(out)

NOT_FUNCTION = re.compile(r'^\s*(namespace|struct|class|enum|union|extern)\b|=\s*$|\b(if|for|while|switch|catch|do|else)\b')

def functions(path):
    text = blank_out(path.read_text())
    lines = text.split('\n')
    found = []
    stack = []  # for each open brace: (kind, line, name)
    for ln, line in enumerate(lines, 1):
        for col, ch in enumerate(line):
            if ch == '{':
                head = line[:col]
                # The head of a function may span the lines before: take back to the last ; { or }.
                back = ln - 1
                while not re.search(r'[;{}]\s*$', head) and back > 0 and ln - back < 8:
                    head = lines[back - 1] + ' ' + head
                    back -= 1
                head = re.split(r'[;{}]', head)[-1]
                inside_function = any(k == 'f' for k, _, _ in stack)
                # A definition's head: a name, its parameters, perhaps qualifiers, a
                # trailing return type or a constructor's initializers; not a lambda.
                m = None
                if not inside_function and not NOT_FUNCTION.search(head) and not re.search(r'\]\s*\(', head):
                    m = re.search(r'([~\w:<>]+)\s*\([^()]*(\([^()]*\)[^()]*)*\)'
                                  r'\s*(const|noexcept|override|final|mutable|\s)*(->[^{]*|:.*)?$', head)
                is_function = m is not None
                name = m.group(1) if m else ''
                stack.append(('f' if is_function else 'b', ln, name))
            elif ch == '}':
                if stack:
                    kind, start, name = stack.pop()
                    if kind == 'f':
                        found.append((max(0, ln - start - 1), name, start))
    return found

def main():
    limit = 10
    args = sys.argv[1:]
    if args and args[0].startswith('--top='):
        limit = int(args[0][6:]); args = args[1:]
    rows = []
    for root in args:
        for p in sorted(Path(root).rglob('*')):
            if p.suffix in ('.cpp', '.h'):
                for length, name, start in functions(p):
                    rows.append((length, f'{p}:{start}', name))
    rows.sort(key=lambda r: (-r[0], r[1]))
    for length, where, name in rows[:limit]:
        print(f'{length:5d}  {where}  {name}')

if __name__ == '__main__':
    main()
