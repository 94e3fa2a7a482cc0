def main():
    x = 0.0
    for i in range(1, 1000001):
        x = x * 0.5 + 1.25
main()
