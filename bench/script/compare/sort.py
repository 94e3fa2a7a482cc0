import time
t0 = time.perf_counter()
def main():
    n, seed = 3000, 42
    a = [0] * n
    for i in range(n):
        seed = (seed * 1103515245 + 12345) % 2147483648
        a[i] = seed % 100000
    for i in range(n - 1):
        for j in range(n - 1 - i):
            if a[j] > a[j + 1]:
                t = a[j]; a[j] = a[j + 1]; a[j + 1] = t
main()
print("%.4f" % (time.perf_counter() - t0))
