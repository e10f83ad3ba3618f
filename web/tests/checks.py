"""The browser tests' checks: each is printed as it is made, and the
summary at the end gives the script's exit status (1 when one failed or
none was made)."""

results = []


def check(name, ok, why=''):
    results.append(bool(ok))
    print(('ok     ' if ok else 'FAILED ') + name + ('' if ok else ': ' + why))


def summary():
    failed = results.count(False)
    print('%d passed, %d failed' % (len(results) - failed, failed))
    return 1 if failed or not results else 0
