// The size-ordered red-black tree of free tree blocks; included by HphaSchema.cpp only.
// Nodes live in the free blocks themselves and are relinked, never copied, so
// a block's node stays where the block is. Equal sizes share one tree
// position: the first block of a size holds it, later ones wait in a ring
// behind it (mParent 0), and the oldest waiting block is served first.

namespace VQ
{
    template<bool D>
    HphaSchemaBase<D>::HpAllocator::free_tree::free_tree()
    {
        mNil.mLeft = mNil.mRight = mNil.mPrev = mNil.mNext = &mNil;
        mNil.mParent = reinterpret_cast<uintptr_t>(&mNil); // black
        mRoot = &mNil;
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::free_tree::clear()
    {
        mRoot = nil();
        mCount = 0;
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::free_node* HphaSchemaBase<D>::HpAllocator::free_tree::minimum(free_node* n) const
    {
        while (n->mLeft != nil())
        {
            n = n->mLeft;
        }
        return n;
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::free_node* HphaSchemaBase<D>::HpAllocator::free_tree::tree_next(free_node* n) const
    {
        if (n->mRight != nil())
        {
            return minimum(n->mRight);
        }
        free_node* p = parent(n);
        while (p != nil() && n == p->mRight)
        {
            n = p;
            p = parent(p);
        }
        return p == nil() ? nullptr : p;
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::free_node* HphaSchemaBase<D>::HpAllocator::free_tree::first() const
    {
        return mRoot == nil() ? nullptr : minimum(mRoot);
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::free_node* HphaSchemaBase<D>::HpAllocator::free_tree::largest() const
    {
        if (mRoot == nil())
        {
            return nullptr;
        }
        free_node* n = mRoot;
        while (n->mRight != nil())
        {
            n = n->mRight;
        }
        return n;
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::free_node* HphaSchemaBase<D>::HpAllocator::free_tree::successor(free_node* node) const
    {
        free_node* following = node->mNext;
        if (node->mParent != 0)
        {
            // A tree position: its ring comes next, then the next position.
            return following != node ? following : tree_next(node);
        }
        // A ring member: the next ring member, or past the ring's tree position.
        return following->mParent == 0 ? following : tree_next(following);
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::free_node* HphaSchemaBase<D>::HpAllocator::free_tree::lower_bound(size_t n) const
    {
        free_node* candidate = nullptr;
        free_node* x = mRoot;
        while (x != nil())
        {
            if (x->size() >= n)
            {
                candidate = x;
                x = x->mLeft;
            }
            else
            {
                x = x->mRight;
            }
        }
        return candidate;
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::free_node* HphaSchemaBase<D>::HpAllocator::free_tree::upper_bound(size_t n) const
    {
        free_node* candidate = nullptr;
        free_node* x = mRoot;
        while (x != nil())
        {
            if (x->size() > n)
            {
                candidate = x;
                x = x->mLeft;
            }
            else
            {
                x = x->mRight;
            }
        }
        return candidate;
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::free_tree::rotate_left(free_node* x)
    {
        free_node* y = x->mRight;
        x->mRight = y->mLeft;
        if (y->mLeft != nil())
        {
            set_parent(y->mLeft, x);
        }
        free_node* xp = parent(x);
        set_parent(y, xp);
        if (xp == nil())
        {
            mRoot = y;
        }
        else if (x == xp->mLeft)
        {
            xp->mLeft = y;
        }
        else
        {
            xp->mRight = y;
        }
        y->mLeft = x;
        set_parent(x, y);
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::free_tree::rotate_right(free_node* x)
    {
        free_node* y = x->mLeft;
        x->mLeft = y->mRight;
        if (y->mRight != nil())
        {
            set_parent(y->mRight, x);
        }
        free_node* xp = parent(x);
        set_parent(y, xp);
        if (xp == nil())
        {
            mRoot = y;
        }
        else if (x == xp->mRight)
        {
            xp->mRight = y;
        }
        else
        {
            xp->mLeft = y;
        }
        y->mRight = x;
        set_parent(x, y);
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::free_tree::insert(free_node* z)
    {
        const size_t key = z->size();
        free_node* y = nil();
        free_node* x = mRoot;
        while (x != nil())
        {
            y = x;
            const size_t xKey = x->size();
            if (key == xKey)
            {
                // Join the ring at its tail.
                z->mParent = 0;
                z->mLeft = z->mRight = nullptr;
                z->mNext = x;
                z->mPrev = x->mPrev;
                x->mPrev->mNext = z;
                x->mPrev = z;
                ++mCount;
                return;
            }
            x = key < xKey ? x->mLeft : x->mRight;
        }
        z->mPrev = z->mNext = z;
        z->mLeft = z->mRight = nil();
        z->mParent = 0;
        set_parent(z, y);
        if (y == nil())
        {
            mRoot = z;
        }
        else if (key < y->size())
        {
            y->mLeft = z;
        }
        else
        {
            y->mRight = z;
        }
        set_red(z);
        insert_fixup(z);
        ++mCount;
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::free_tree::insert_fixup(free_node* z)
    {
        while (is_red(parent(z)))
        {
            free_node* zp = parent(z);
            free_node* zpp = parent(zp);
            if (zp == zpp->mLeft)
            {
                free_node* uncle = zpp->mRight;
                if (is_red(uncle))
                {
                    set_black(zp);
                    set_black(uncle);
                    set_red(zpp);
                    z = zpp;
                }
                else
                {
                    if (z == zp->mRight)
                    {
                        z = zp;
                        rotate_left(z);
                        zp = parent(z);
                        zpp = parent(zp);
                    }
                    set_black(zp);
                    set_red(zpp);
                    rotate_right(zpp);
                }
            }
            else
            {
                free_node* uncle = zpp->mLeft;
                if (is_red(uncle))
                {
                    set_black(zp);
                    set_black(uncle);
                    set_red(zpp);
                    z = zpp;
                }
                else
                {
                    if (z == zp->mLeft)
                    {
                        z = zp;
                        rotate_right(z);
                        zp = parent(z);
                        zpp = parent(zp);
                    }
                    set_black(zp);
                    set_red(zpp);
                    rotate_left(zpp);
                }
            }
        }
        set_black(mRoot);
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::free_tree::transplant(free_node* u, free_node* v)
    {
        free_node* up = parent(u);
        if (up == nil())
        {
            mRoot = v;
        }
        else if (u == up->mLeft)
        {
            up->mLeft = v;
        }
        else
        {
            up->mRight = v;
        }
        set_parent(v, up); // v may be the sentinel: the fix-up reads its parent
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::free_tree::erase(free_node* z)
    {
        if (z->mParent == 0)
        {
            z->mPrev->mNext = z->mNext;
            z->mNext->mPrev = z->mPrev;
            --mCount;
            return;
        }
        if (z->mNext != z)
        {
            // The oldest ring member takes over the tree position.
            free_node* s = z->mNext;
            s->mPrev = z->mPrev;
            z->mPrev->mNext = s;
            s->mLeft = z->mLeft;
            s->mRight = z->mRight;
            s->mParent = z->mParent;
            if (s->mLeft != nil())
            {
                set_parent(s->mLeft, s);
            }
            if (s->mRight != nil())
            {
                set_parent(s->mRight, s);
            }
            free_node* zp = parent(z);
            if (zp == nil())
            {
                mRoot = s;
            }
            else if (zp->mLeft == z)
            {
                zp->mLeft = s;
            }
            else
            {
                zp->mRight = s;
            }
            --mCount;
            return;
        }
        rb_erase(z);
        --mCount;
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::free_tree::rb_erase(free_node* z)
    {
        free_node* y = z;
        bool yWasRed = is_red(y);
        free_node* x;
        if (z->mLeft == nil())
        {
            x = z->mRight;
            transplant(z, z->mRight);
        }
        else if (z->mRight == nil())
        {
            x = z->mLeft;
            transplant(z, z->mLeft);
        }
        else
        {
            y = minimum(z->mRight);
            yWasRed = is_red(y);
            x = y->mRight;
            if (parent(y) == z)
            {
                set_parent(x, y);
            }
            else
            {
                transplant(y, y->mRight);
                y->mRight = z->mRight;
                set_parent(y->mRight, y);
            }
            transplant(z, y);
            y->mLeft = z->mLeft;
            set_parent(y->mLeft, y);
            copy_color(y, z);
        }
        if (!yWasRed)
        {
            erase_fixup(x);
        }
        set_parent(nil(), nil());
        mNil.mLeft = mNil.mRight = nil();
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::free_tree::erase_fixup(free_node* x)
    {
        while (x != mRoot && !is_red(x))
        {
            free_node* xp = parent(x);
            if (x == xp->mLeft)
            {
                free_node* w = xp->mRight;
                if (is_red(w))
                {
                    set_black(w);
                    set_red(xp);
                    rotate_left(xp);
                    w = xp->mRight;
                }
                if (!is_red(w->mLeft) && !is_red(w->mRight))
                {
                    set_red(w);
                    x = xp;
                }
                else
                {
                    if (!is_red(w->mRight))
                    {
                        set_black(w->mLeft);
                        set_red(w);
                        rotate_right(w);
                        w = xp->mRight;
                    }
                    copy_color(w, xp);
                    set_black(xp);
                    set_black(w->mRight);
                    rotate_left(xp);
                    x = mRoot;
                }
            }
            else
            {
                free_node* w = xp->mLeft;
                if (is_red(w))
                {
                    set_black(w);
                    set_red(xp);
                    rotate_right(xp);
                    w = xp->mLeft;
                }
                if (!is_red(w->mRight) && !is_red(w->mLeft))
                {
                    set_red(w);
                    x = xp;
                }
                else
                {
                    if (!is_red(w->mLeft))
                    {
                        set_black(w->mRight);
                        set_red(w);
                        rotate_left(w);
                        w = xp->mLeft;
                    }
                    copy_color(w, xp);
                    set_black(xp);
                    set_black(w->mLeft);
                    rotate_right(xp);
                    x = mRoot;
                }
            }
        }
        set_black(x);
    }
} // namespace VQ
